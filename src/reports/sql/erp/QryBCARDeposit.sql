SELECT X.DocNo, X.ARCODE, X.ARName, X.beforevat, X.sumusage, X.beforevat - X.sumusage AS balance
FROM (SELECT H.DocNo, H.ARCODE, H.ARName, MAX(H.BeforeTaxAmount) AS beforevat,
             COALESCE((SELECT SUM(D.NetAmount) FROM BCARDepositUse D
                       WHERE D.DepositNo = H.DocNo AND D.DocDate >= :d1 AND D.DocDate < :d2), 0) AS sumusage
      FROM BCARDeposit H
      WHERE H.DocDate >= :d1 AND H.DocDate < :d2 AND H.IsCancel = 0
      GROUP BY H.DocNo, H.ARCODE, H.ARName) X
WHERE X.beforevat - X.sumusage <> 0
ORDER BY X.ARName, X.DocNo, balance DESC
