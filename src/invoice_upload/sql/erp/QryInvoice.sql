SELECT docno, docdate, arcode, MyDescription AS description, TotalAmount AS totalamount, ROWORDER AS roworder
FROM BCARINVOICE
WHERE ArCode = :arcode AND IsCancel = 0
ORDER BY docdate DESC, ROWORDER
