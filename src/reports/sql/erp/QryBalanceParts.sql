-- The first item code of each of :parts runs of the range's items, as many items each, in
-- code order: where the stock balance splits to run side by side.
SELECT MIN(T.Code) AS FirstCode
FROM (SELECT H.Code, NTILE(:parts) OVER (ORDER BY H.Code) AS Part
      FROM BCITEM H
      WHERE H.Code >= :Code1 AND H.Code <= :Code2) T
GROUP BY T.Part
ORDER BY T.Part
