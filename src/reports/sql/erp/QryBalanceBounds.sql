-- The lowest and highest row key of each movement table (T names it as QryBalanceMoves.sql
-- does), read from the keys' ends: where the stock balance's parts divide the tables.
SELECT 'A' AS T, MIN(A.roworder) AS Lo, MAX(A.roworder) AS Hi FROM BCAPINVOICESUB A
UNION ALL SELECT 'R', MIN(R.roworder), MAX(R.roworder) FROM BCARINVOICESUB R
UNION ALL SELECT 'C', MIN(C.roworder), MAX(C.roworder) FROM BCCreditNoteSub C
UNION ALL SELECT 'I', MIN(I.roworder), MAX(I.roworder) FROM BCStkIssueSub I
UNION ALL SELECT 'J', MIN(J.roworder), MAX(J.roworder) FROM BCSTKAdjustSub J
