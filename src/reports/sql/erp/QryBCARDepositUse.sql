SELECT D.DocDate AS docdate, D.NetAmount
FROM BCARDepositUse D
WHERE D.DepositNo = :DocNo
ORDER BY D.DocDate, D.roworder
