select p.*, timestampdiff(minute, p.zel_update, now()) as waited_min
from zel_purchaseorder p
where p.kr_saleorder is null or p.kr_saleorder = ''
order by p.zel_update, p.id
