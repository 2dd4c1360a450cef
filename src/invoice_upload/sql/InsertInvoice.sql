INSERT INTO ap_invoioce_detail (docno, docdate, arcode, description, totalamount, roworder)
VALUES (:docno, :docdate, :arcode, :description, :totalamount, :roworder)
