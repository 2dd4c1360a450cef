insert into zel_notice_log (logged_at, username, docno, channel, outcome, http_status, detail)
values (CURRENT_TIMESTAMP, :username, :docno, :channel, :outcome, :http_status, :detail)
