-- After a commit whose answer was lost: whether the upload's first invoice row is there, by the id the
-- server gave it (never given twice, and not visible unless the upload committed).
select count(*) as found from ap_invoioce_detail where id = :id and arcode = :arcode
