select docno, docdate, ordertoarcode, mydescription, postatus, totalamount, discountamount, netamount, sorefno,
  zel_user, timestampdiff(second, zel_update, now()) as age
from zel_purchaseorder
where docno = :docno
