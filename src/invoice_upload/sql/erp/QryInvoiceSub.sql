SELECT docno, docdate, itemcode, itemname, qty, price, DiscountAmount AS discount, Amount AS amount, arcode,
       ROWORDER AS roworder
FROM BCARINVOICESUB
WHERE docno = :docno AND IsCancel = 0
ORDER BY docdate DESC, ROWORDER
