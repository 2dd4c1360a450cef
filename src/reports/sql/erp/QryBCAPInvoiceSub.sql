SELECT S.ItemCode, S.ItemName, S.Qty, S.Price, S.DiscountAmount, S.Amount, S.NetAmount, S.HomeAmount,
       S.BalanceAmount, S.UnitCode, S.PORefNo, S.IRRefNo
FROM BCAPINVOICESUB S
WHERE S.DocNo = :DocNo
ORDER BY S.roworder
