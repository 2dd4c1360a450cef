-- The lengths of the account's texts as stored, in characters, by row: kind 0 an invoice (its description),
-- kind 1 a line (its item code and name). Read inside the upload's transaction, after the server warned of
-- a text it cut.
select 0 as kind, docno, roworder, char_length(description) as text1, null as text2
from ap_invoioce_detail where arcode = :arcode
union all
select 1, docno, roworder, char_length(itemcode), char_length(itemname)
from ap_invoioce_detailsub
where arcode = :arcode or docno in (select docno from ap_invoioce_detail where arcode = :arcode)
