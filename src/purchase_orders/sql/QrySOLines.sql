select * from kr_saleordersub
where docno = :DocNO
order by docdate desc, roworder
