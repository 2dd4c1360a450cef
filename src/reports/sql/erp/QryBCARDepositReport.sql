SELECT h.ArCode, h.ARNAME, h.BillBalance, h.DocNO, h.BeforeTaxAmount,
       CASE WHEN YEAR(d.DocDate) IS NULL THEN NULL
            ELSE CONCAT(YEAR(d.DocDate) + 543, '-', RIGHT(CONCAT('0', MONTH(d.DocDate)), 2)) END AS ym,
       SUM(d.NetAmount) AS NetAmount
FROM BCARDeposit h
LEFT JOIN BCARDepositUse d ON h.DocNO = d.DepositNo
WHERE h.DOCNO IS NOT NULL AND h.DOCDATE >= :d1 AND h.DOCDATE < :d2 AND h.IsCancel = 0
GROUP BY h.DocNO, h.ARNAME, h.BillBalance, h.BeforeTaxAmount, h.ArCode, YEAR(d.DocDate), MONTH(d.DocDate)
ORDER BY h.ArCode, h.DocNO, YEAR(d.DocDate), MONTH(d.DocDate)
