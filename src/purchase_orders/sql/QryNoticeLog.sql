select logged_at, username, channel, outcome, http_status, detail
from zel_notice_log
where docno = :docno
order by logged_at desc, id desc
