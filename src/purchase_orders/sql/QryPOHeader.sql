select * from zel_purchaseorder
where docno = :Docno
order by docdate desc
