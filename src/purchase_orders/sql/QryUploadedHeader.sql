select timestampdiff(second, zel_update, now()) as age
from zel_purchaseorder
where docno = :docno
