select p.*, timestampdiff(minute, p.zel_update, now()) as waited_min
from zel_purchaseorder p
where p.docdate >= :D1 and p.docdate < :D2
order by p.docdate desc, p.id desc
