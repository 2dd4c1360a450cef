insert IGNORE into zel_purchaseordersub
  (docno, docdate, mydescription, itemcode, itemname, qty, price, discountamount, amount, sorefno, apcode, roworder)
values
  (:docno, :docdate, :mydescription, :itemcode, :itemname, :qty, :price, :discountamount, :amount, :sorefno,
   :apcode, :roworder)
on duplicate key update
  docdate = values(docdate), mydescription = values(mydescription), itemcode = values(itemcode),
  itemname = values(itemname), qty = values(qty), price = values(price), discountamount = values(discountamount),
  amount = values(amount), sorefno = values(sorefno), apcode = values(apcode), roworder = values(roworder)
