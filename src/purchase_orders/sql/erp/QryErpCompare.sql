select H.DocNo as DocNO, H.NetAmount, H.IsCancel, S.roworder, S.ItemCode, S.Qty, S.Amount
from BCPurchaseOrder H
left join BCPurchaseOrderSub S on S.DocNo = H.DocNo and S.APCode = '10-KR-0001' and S.IsCancel = 0
where H.APCode = '10-KR-0001' and H.DocNo in (:docnos)
order by H.DocNo, H.IsCancel, S.roworder
