select * from users where username=:usx and password =:pdx
