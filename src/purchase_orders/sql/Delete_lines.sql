delete from zel_purchaseordersub where docno = :docno
