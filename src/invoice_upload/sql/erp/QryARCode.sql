select * from bcar where Name1 like N'%Lomarก่อสร้าง%' order by roworder desc
