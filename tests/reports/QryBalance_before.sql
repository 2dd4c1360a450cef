SELECT B.Code, B.Name1, B.GroupCode, S1.Name AS GroupName, B.ActiveStatus, B.AverageCost,
       B.DefStkUnitCode, S2.Name AS Unit, B.BalanceQty, B.BalanceQty * B.AverageCost AS netamount
FROM (
  SELECT H.Code, H.Name1, H.GroupCode, H.ActiveStatus, H.AverageCost, H.DefStkUnitCode,
         COALESCE((SELECT SUM(P.QTY00) FROM BCSTKLocationPeriod P WHERE P.ITEMCODE = H.Code), 0)
       + COALESCE((SELECT SUM(A.Qty) FROM BCAPINVOICESUB A
                   WHERE A.ItemCode = H.Code AND A.IsCancel = 0 AND A.DocDate >= :D1 AND A.DocDate < :D2), 0)
       - COALESCE((SELECT SUM(R.Qty) FROM BCARINVOICESUB R
                   WHERE R.ItemCode = H.Code AND R.IsCancel = 0 AND R.DocDate >= :D1 AND R.DocDate < :D2), 0)
       + COALESCE((SELECT SUM(C.DiscQty) FROM BCCreditNoteSub C
                   WHERE C.ItemCode = H.Code AND C.IsCancel = 0 AND C.DocDate >= :D1 AND C.DocDate < :D2), 0)
       - COALESCE((SELECT SUM(I.Qty) FROM BCStkIssueSub I
                   WHERE I.ItemCode = H.Code AND I.IsCancel = 0 AND I.DocDate >= :D1 AND I.DocDate < :D2), 0)
       + COALESCE((SELECT SUM(CASE WHEN J.MyType = 10 THEN J.Qty WHEN J.MyType = 11 THEN -J.Qty ELSE 0 END)
                   FROM BCSTKAdjustSub J
                   WHERE J.ItemCode = H.Code AND J.IsCancel = 0 AND J.DocDate >= :D1 AND J.DocDate < :D2), 0)
         AS BalanceQty
  FROM BCITEM H
  WHERE H.Code >= :Code1 AND H.Code <= :Code2
) B
LEFT JOIN BCItemGroup S1 ON B.GroupCode = S1.Code
LEFT JOIN BCItemUnit S2 ON B.DefStkUnitCode = S2.Name
