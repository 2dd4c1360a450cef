select roworder, DocNo as DocNO, DocDate as Docdate, MyDescription, ItemCode, ItemName, Qty, Price,
       DiscountAmount, Amount, SOREFNO, APCode
from BCPurchaseOrderSub
where APCode = '10-KR-0001' and IsCancel = 0 and DocNo = :DocNO
order by DocDate desc, roworder
