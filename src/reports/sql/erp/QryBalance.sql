-- Each movement table is read once: its lines in the date and code range are summed per
-- item, the sums joined with UNION ALL and added up per item, and the items left-joined to
-- them, so that an item without movements keeps its opening stock. The code range stands in
-- every branch so that a narrow range seeks on the item-code indexes. Grouping a branch on
-- CONCAT(code, '') rather than on the column lets the server sum while it scans, instead of
-- walking the item-code index in code order and fetching every line from the table.
-- Split (ERP_PARALLEL), the same rows come from QryBalanceItems.sql and the parts of
-- QryBalanceMoves.sql, added up in the program.
SELECT H.Code, H.Name1, H.GroupCode, S1.Name AS GroupName, H.ActiveStatus, H.AverageCost,
       H.DefStkUnitCode, S2.Name AS Unit, COALESCE(M.Qty, 0) AS BalanceQty,
       COALESCE(M.Qty, 0) * H.AverageCost AS netamount
FROM BCITEM H
LEFT JOIN (
  SELECT U.ItemCode, SUM(U.Qty) AS Qty
  FROM (
    SELECT CONCAT(P.ITEMCODE, '') AS ItemCode, SUM(P.QTY00) AS Qty FROM BCSTKLocationPeriod P
    WHERE P.ITEMCODE >= :Code1 AND P.ITEMCODE <= :Code2
    GROUP BY CONCAT(P.ITEMCODE, '')
    UNION ALL
    SELECT CONCAT(A.ItemCode, ''), SUM(A.Qty) FROM BCAPINVOICESUB A
    WHERE A.IsCancel = 0 AND A.DocDate >= :D1 AND A.DocDate < :D2
      AND A.ItemCode >= :Code1 AND A.ItemCode <= :Code2
    GROUP BY CONCAT(A.ItemCode, '')
    UNION ALL
    SELECT CONCAT(R.ItemCode, ''), -SUM(R.Qty) FROM BCARINVOICESUB R
    WHERE R.IsCancel = 0 AND R.DocDate >= :D1 AND R.DocDate < :D2
      AND R.ItemCode >= :Code1 AND R.ItemCode <= :Code2
    GROUP BY CONCAT(R.ItemCode, '')
    UNION ALL
    SELECT CONCAT(C.ItemCode, ''), SUM(C.DiscQty) FROM BCCreditNoteSub C
    WHERE C.IsCancel = 0 AND C.DocDate >= :D1 AND C.DocDate < :D2
      AND C.ItemCode >= :Code1 AND C.ItemCode <= :Code2
    GROUP BY CONCAT(C.ItemCode, '')
    UNION ALL
    SELECT CONCAT(I.ItemCode, ''), -SUM(I.Qty) FROM BCStkIssueSub I
    WHERE I.IsCancel = 0 AND I.DocDate >= :D1 AND I.DocDate < :D2
      AND I.ItemCode >= :Code1 AND I.ItemCode <= :Code2
    GROUP BY CONCAT(I.ItemCode, '')
    UNION ALL
    SELECT CONCAT(J.ItemCode, ''), SUM(CASE WHEN J.MyType = 10 THEN J.Qty ELSE -J.Qty END) FROM BCSTKAdjustSub J
    WHERE J.IsCancel = 0 AND J.MyType IN (10, 11) AND J.DocDate >= :D1 AND J.DocDate < :D2
      AND J.ItemCode >= :Code1 AND J.ItemCode <= :Code2
    GROUP BY CONCAT(J.ItemCode, '')
  ) U
  GROUP BY U.ItemCode
) M ON M.ItemCode = H.Code
LEFT JOIN BCItemGroup S1 ON H.GroupCode = S1.Code
LEFT JOIN BCItemUnit S2 ON H.DefStkUnitCode = S2.Name
WHERE H.Code >= :Code1 AND H.Code <= :Code2
ORDER BY H.Code, S1.Name, S2.Name
