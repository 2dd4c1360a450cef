-- The rows of the account as counts and checksums: the sum of the first 32 bits of the MD5 of each row
-- over its values joined by '|' (a null as '-'). The upload computes the same over what it wrote.
select
  (select count(*) from ap_invoioce_detail where arcode = :arcode) as invoice_count,
  (select coalesce(sum(cast(conv(left(md5(concat_ws('|', docno, ifnull(docdate, '-'), arcode,
      ifnull(description, '-'), ifnull(totalamount, '-'), ifnull(roworder, '-'))), 8), 16, 10) as unsigned)), 0)
   from ap_invoioce_detail where arcode = :arcode) as invoice_sum,
  (select count(*) from ap_invoioce_detailsub
   where arcode = :arcode or docno in (select docno from ap_invoioce_detail where arcode = :arcode)) as line_count,
  (select coalesce(sum(cast(conv(left(md5(concat_ws('|', docno, ifnull(docdate, '-'), arcode, ifnull(itemcode, '-'),
      ifnull(itemname, '-'), ifnull(qty, '-'), ifnull(price, '-'), ifnull(discount, '-'), ifnull(amount, '-'),
      ifnull(roworder, '-'))), 8), 16, 10) as unsigned)), 0)
   from ap_invoioce_detailsub
   where arcode = :arcode or docno in (select docno from ap_invoioce_detail where arcode = :arcode)) as line_sum
