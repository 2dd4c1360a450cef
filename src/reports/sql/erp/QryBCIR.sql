SELECT R.DocNo, R.ItemCode, R.DocDate, R.Qty, R.Price, R.DiscountWord, R.DiscountAmount, R.Amount, R.NetAmount,
       R.HomeAmount, R.BalanceAmount, R.UnitCode
FROM BCIRSUB R
WHERE R.GRRefNo = :DocNo
ORDER BY R.DocDate, R.roworder
