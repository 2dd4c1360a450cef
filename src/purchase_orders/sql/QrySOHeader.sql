select * from kr_saleorder
where docno = :Docno
order by docdate desc
