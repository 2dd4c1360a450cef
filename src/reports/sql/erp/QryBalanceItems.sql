-- The items of the stock balance in the order of QryBalance.sql, its fields with the opening
-- stock in BalanceQty and the average cost in netamount: the program adds the movements from
-- the parts of QryBalanceMoves.sql to the one and values the balance at the other.
SELECT H.Code, H.Name1, H.GroupCode, S1.Name AS GroupName, H.ActiveStatus, H.AverageCost,
       H.DefStkUnitCode, S2.Name AS Unit, O.Qty AS BalanceQty, H.AverageCost AS netamount
FROM BCITEM H
LEFT JOIN (
  SELECT CONCAT(P.ITEMCODE, '') AS ItemCode, SUM(P.QTY00) AS Qty FROM BCSTKLocationPeriod P
  WHERE P.ITEMCODE >= :Code1 AND P.ITEMCODE <= :Code2
  GROUP BY CONCAT(P.ITEMCODE, '')
) O ON O.ItemCode = H.Code
LEFT JOIN BCItemGroup S1 ON H.GroupCode = S1.Code
LEFT JOIN BCItemUnit S2 ON H.DefStkUnitCode = S2.Name
WHERE H.Code >= :Code1 AND H.Code <= :Code2
ORDER BY H.Code, S1.Name, S2.Name
