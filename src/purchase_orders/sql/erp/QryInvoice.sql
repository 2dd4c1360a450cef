select roworder, DocNo as DocNO, DocDate as Docdate, OrderToArCode, MyDescription, PoStatus,
       TotalAmount, DiscountAmount, NetAmount, SOREFNO
from BCPurchaseOrder
where APCode = '10-KR-0001' and IsCancel = 0 and DocDate >= :D1 and DocDate < :D2
order by DocDate desc, roworder desc
