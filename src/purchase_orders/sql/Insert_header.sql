insert into zel_purchaseorder
  (roworder, docno, docdate, ordertoarcode, mydescription, postatus, totalamount, discountamount, netamount,
   sorefno, status, zel_user, zel_update)
values
  (:roworder, :docno, :docdate, :ordertoarcode, :mydescription, :postatus, :totalamount, :discountamount,
   :netamount, :sorefno, 0, :zel_user, NOW())
on duplicate key update
  docdate = :docdate, ordertoarcode = :ordertoarcode, mydescription = :mydescription, postatus = :postatus,
  totalamount = :totalamount, discountamount = :discountamount, netamount = :netamount, sorefno = :sorefno,
  zel_user = :zel_user, zel_update = NOW()
