DELETE FROM ap_invoioce_detailsub
WHERE arcode = :arcode
   OR docno IN (SELECT d.docno FROM ap_invoioce_detail d WHERE d.arcode = :arcode)
