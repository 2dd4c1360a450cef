select h.docno, h.duedate, h.netamount, s.roworder, s.itemcode, s.itemname, s.qty, s.price, s.amount
from kr_saleorder h
left join kr_saleordersub s on s.docno = h.docno
where h.docno in (:docnos)
order by h.docno, s.roworder
