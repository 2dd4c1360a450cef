select * from zel_purchaseorder
where docdate between :D1 and :D2
order by docdate desc, id desc
