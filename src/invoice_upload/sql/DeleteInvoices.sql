DELETE FROM ap_invoioce_detail WHERE arcode = :arcode
