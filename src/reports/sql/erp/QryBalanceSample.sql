-- Lines spread over each movement table's row keys (QryBalanceBounds.sql gives the ends, the
-- program :x0 to :x31 evenly between them), each with its day as yyyymmdd: where the dates of
-- the search lie in a table's keys, so that the stock balance's parts share out the lines to be
-- summed, not only the keys (a table's lines come in date order, and a year is part of them).
SELECT 'A' AS T, A.roworder AS K,
  YEAR(A.DocDate) * 10000 + MONTH(A.DocDate) * 100 + DAY(A.DocDate) AS D FROM BCAPINVOICESUB A
WHERE A.roworder IN (:a0, :a1, :a2, :a3, :a4, :a5, :a6, :a7, :a8, :a9, :a10, :a11, :a12, :a13, :a14, :a15, :a16,
  :a17, :a18, :a19, :a20, :a21, :a22, :a23, :a24, :a25, :a26, :a27, :a28, :a29, :a30, :a31)
UNION ALL SELECT 'R', R.roworder,
  YEAR(R.DocDate) * 10000 + MONTH(R.DocDate) * 100 + DAY(R.DocDate) FROM BCARINVOICESUB R
WHERE R.roworder IN (:r0, :r1, :r2, :r3, :r4, :r5, :r6, :r7, :r8, :r9, :r10, :r11, :r12, :r13, :r14, :r15, :r16,
  :r17, :r18, :r19, :r20, :r21, :r22, :r23, :r24, :r25, :r26, :r27, :r28, :r29, :r30, :r31)
UNION ALL SELECT 'C', C.roworder,
  YEAR(C.DocDate) * 10000 + MONTH(C.DocDate) * 100 + DAY(C.DocDate) FROM BCCreditNoteSub C
WHERE C.roworder IN (:c0, :c1, :c2, :c3, :c4, :c5, :c6, :c7, :c8, :c9, :c10, :c11, :c12, :c13, :c14, :c15, :c16,
  :c17, :c18, :c19, :c20, :c21, :c22, :c23, :c24, :c25, :c26, :c27, :c28, :c29, :c30, :c31)
UNION ALL SELECT 'I', I.roworder,
  YEAR(I.DocDate) * 10000 + MONTH(I.DocDate) * 100 + DAY(I.DocDate) FROM BCStkIssueSub I
WHERE I.roworder IN (:i0, :i1, :i2, :i3, :i4, :i5, :i6, :i7, :i8, :i9, :i10, :i11, :i12, :i13, :i14, :i15, :i16,
  :i17, :i18, :i19, :i20, :i21, :i22, :i23, :i24, :i25, :i26, :i27, :i28, :i29, :i30, :i31)
UNION ALL SELECT 'J', J.roworder,
  YEAR(J.DocDate) * 10000 + MONTH(J.DocDate) * 100 + DAY(J.DocDate) FROM BCSTKAdjustSub J
WHERE J.roworder IN (:j0, :j1, :j2, :j3, :j4, :j5, :j6, :j7, :j8, :j9, :j10, :j11, :j12, :j13, :j14, :j15, :j16,
  :j17, :j18, :j19, :j20, :j21, :j22, :j23, :j24, :j25, :j26, :j27, :j28, :j29, :j30, :j31)
