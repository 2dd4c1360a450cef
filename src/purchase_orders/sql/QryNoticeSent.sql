select username, logged_at, TIMESTAMPDIFF(MINUTE, logged_at, NOW()) as minutes_ago
from zel_notice_log
where docno = :docno and outcome = :outcome and logged_at >= NOW() - INTERVAL :minutes MINUTE
order by logged_at desc, id desc
limit 1
