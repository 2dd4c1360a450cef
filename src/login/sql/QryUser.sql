select * from users where username=:usx
