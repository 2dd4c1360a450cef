DELETE FROM ap_invoioce_detailsub WHERE arcode = :arcode
