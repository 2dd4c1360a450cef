delete from zel_purchaseorder where id = :id
