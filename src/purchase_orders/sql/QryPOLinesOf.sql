select docno, roworder, itemcode, itemname, qty, price, amount
from zel_purchaseordersub
where docno in (:docnos)
order by docno, roworder
