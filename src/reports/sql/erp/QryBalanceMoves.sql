-- One part of the stock balance's movements: of each movement table the lines whose row key
-- lies in that table's own range (from :X_from up to, not including, :X_below), so that the
-- parts share out every table's lines instead of each reading them all; within the date and
-- code range, summed per item under the item's own code (BCITEM's), as QryBalance.sql sums them.
SELECT H.Code, M.Qty
FROM (
  SELECT U.ItemCode, SUM(U.Qty) AS Qty
  FROM (
    SELECT CONCAT(A.ItemCode, '') AS ItemCode, SUM(A.Qty) AS Qty FROM BCAPINVOICESUB A
    WHERE A.roworder >= :A_from AND A.roworder < :A_below
      AND A.IsCancel = 0 AND A.DocDate >= :D1 AND A.DocDate < :D2 AND A.ItemCode >= :Code1 AND A.ItemCode <= :Code2
    GROUP BY CONCAT(A.ItemCode, '')
    UNION ALL
    SELECT CONCAT(R.ItemCode, ''), -SUM(R.Qty) FROM BCARINVOICESUB R
    WHERE R.roworder >= :R_from AND R.roworder < :R_below
      AND R.IsCancel = 0 AND R.DocDate >= :D1 AND R.DocDate < :D2 AND R.ItemCode >= :Code1 AND R.ItemCode <= :Code2
    GROUP BY CONCAT(R.ItemCode, '')
    UNION ALL
    SELECT CONCAT(C.ItemCode, ''), SUM(C.DiscQty) FROM BCCreditNoteSub C
    WHERE C.roworder >= :C_from AND C.roworder < :C_below
      AND C.IsCancel = 0 AND C.DocDate >= :D1 AND C.DocDate < :D2 AND C.ItemCode >= :Code1 AND C.ItemCode <= :Code2
    GROUP BY CONCAT(C.ItemCode, '')
    UNION ALL
    SELECT CONCAT(I.ItemCode, ''), -SUM(I.Qty) FROM BCStkIssueSub I
    WHERE I.roworder >= :I_from AND I.roworder < :I_below
      AND I.IsCancel = 0 AND I.DocDate >= :D1 AND I.DocDate < :D2 AND I.ItemCode >= :Code1 AND I.ItemCode <= :Code2
    GROUP BY CONCAT(I.ItemCode, '')
    UNION ALL
    SELECT CONCAT(J.ItemCode, ''), SUM(CASE WHEN J.MyType = 10 THEN J.Qty ELSE -J.Qty END) FROM BCSTKAdjustSub J
    WHERE J.roworder >= :J_from AND J.roworder < :J_below
      AND J.IsCancel = 0 AND J.MyType IN (10, 11) AND J.DocDate >= :D1 AND J.DocDate < :D2
      AND J.ItemCode >= :Code1 AND J.ItemCode <= :Code2
    GROUP BY CONCAT(J.ItemCode, '')
  ) U
  GROUP BY U.ItemCode
) M
JOIN BCITEM H ON H.Code = M.ItemCode
WHERE H.Code >= :Code1 AND H.Code <= :Code2
