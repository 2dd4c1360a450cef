INSERT INTO ap_invoioce_detailsub (docno, docdate, arcode, itemcode, itemname, qty, price, discount, amount, roworder)
VALUES (:docno, :docdate, :arcode, :itemcode, :itemname, :qty, :price, :discount, :amount, :roworder)
