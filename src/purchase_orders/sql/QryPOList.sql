select * from zel_purchaseorder
where docdate >= :D1 and docdate < :D2
order by docdate desc, id desc
