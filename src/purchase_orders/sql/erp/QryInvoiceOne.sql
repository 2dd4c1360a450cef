select roworder, DocNo as DocNO, DocDate as Docdate, OrderToArCode, MyDescription, PoStatus,
       TotalAmount, DiscountAmount, NetAmount, SOREFNO
from BCPurchaseOrder
where APCode = '10-KR-0001' and IsCancel = 0 and DocNo = :DocNO
order by roworder desc
