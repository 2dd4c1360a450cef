SELECT S.docno, S.docdate, S.itemcode, S.itemname, S.qty, S.price, S.DiscountAmount AS discount, S.Amount AS amount,
       S.arcode, S.ROWORDER AS roworder
FROM BCARINVOICESUB S
WHERE S.IsCancel = 0
  AND S.docno IN (SELECT H.DocNo FROM BCARINVOICE H WHERE H.ArCode = :arcode)
ORDER BY S.docno, S.docdate DESC, S.ROWORDER
