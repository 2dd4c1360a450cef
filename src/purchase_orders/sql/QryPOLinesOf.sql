select docno, roworder, itemcode, qty, amount
from zel_purchaseordersub
where docno in (:docnos)
order by docno, roworder
