-- The first receipt number of each of :parts runs of the range's goods receipts, numbered
-- alike, in number order: where the goods-received list splits to run side by side.
SELECT MIN(T.DocNo) AS FirstDocNo
FROM (SELECT W.DocNo, NTILE(:parts) OVER (ORDER BY W.DocNo) AS Part
      FROM BCAPINVOICE W
      WHERE W.GLFormat = 'GR' AND W.DocDate >= :d1 AND W.DocDate < :d2) T
GROUP BY T.Part
ORDER BY T.Part
