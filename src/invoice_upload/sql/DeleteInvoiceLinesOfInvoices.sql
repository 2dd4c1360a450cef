DELETE s FROM ap_invoioce_detail d JOIN ap_invoioce_detailsub s ON s.docno = d.docno
WHERE d.arcode = :arcode
