SELECT cc.DocNo, P.NAME1, CAST(cc.DocDate AS DATE) AS DocDate, cc.ItemCode, I.Name1 AS Name1_1, cc.ApCode AS Apcode,
       cc.GRSUM, cc.IRSUM, cc.GRSUM - cc.IRSUM AS BALANCE
FROM (SELECT H.DocNo, H.DocDate, H.ItemCode, H.ApCode, SUM(H.NetAmount) AS GRSUM,
             COALESCE((SELECT SUM(D.NetAmount) FROM BCIRSUB D
                       WHERE D.GRRefNo = H.DocNo AND D.ItemCode = H.ItemCode
                         AND D.DocDate >= :d1 AND D.DocDate < :d2 AND D.IsCancel = 0), 0) AS IRSUM
      FROM BCAPINVOICESUB H
      LEFT JOIN BCAPINVOICE W ON H.DocNo = W.DocNo
      WHERE H.IsCancel = 0 AND H.DocDate >= :d1 AND H.DocDate < :d2 AND W.GLFormat = 'GR' AND H.Amount > 0/*KEY_RANGE(H.DocNo)*/
      GROUP BY H.ItemCode, H.DocNo, H.ApCode, H.DocDate) cc
LEFT JOIN BCAP P ON cc.ApCode = P.CODE
LEFT JOIN BCITEM I ON cc.ItemCode = I.Code
WHERE cc.GRSUM - cc.IRSUM <> 0
ORDER BY cc.DocNo, cc.ItemCode, cc.DocDate
