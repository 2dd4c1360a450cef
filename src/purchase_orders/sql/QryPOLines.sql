select * from zel_purchaseordersub
where docno = :DocNO
order by docdate desc, roworder
